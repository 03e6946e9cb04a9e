// The effect ids and the routines that play them.
#include "transitions/transition.h"

// Ranges are tested in order before the switch, and the first match wins. Any id whose number
// falls between a range's two bounds goes to that range's routine, and a switch case for such an
// id is never reached. A null return means the id has no routine.
zvEffectRoutine EffectRoutine(int32_t effect) {
  if (effect >= ZV_FX_HSTRIPES && effect <= ZV_FX_HSTRIPES64) return PlayHStripes;
  if (effect >= ZV_FX_VSTRIPES && effect <= ZV_FX_VSTRIPES64) return PlayVStripes;
  if (effect >= ZV_FX_HBLINDS8 && effect <= ZV_FX_HBLINDS128) return PlayHBlinds;
  if (effect >= ZV_FX_VBLINDS8 && effect <= ZV_FX_VBLINDS128) return PlayVBlinds;
  if (effect >= ZV_FX_RECTCENTER && effect <= ZV_FX_RECTNORTHWEST) return PlayRect;
  if (effect >= ZV_FX_STRETCHLEFT && effect <= ZV_FX_ZOOMNORTHWEST) return PlayStretchZoom;
  if (effect >= ZV_FX_PUSHLEFT && effect <= ZV_FX_PUSHBOTTOM) return PlayPush;
  if (effect >= ZV_FX_ROLLTOP && effect <= ZV_FX_WALLPAPERLEFT) return PlayRoll;
  if (effect >= ZV_FX_RECTBACKCENTER && effect <= ZV_FX_RECTBACKNORTHWEST) return PlayRectBack;
  if (effect >= ZV_FX_SLIDELEFT && effect <= ZV_FX_SLIDEBOTTOM) return PlaySlide;
  if (effect >= ZV_FX_CRUSHLEFT && effect <= ZV_FX_CRUSHBOTTOM) return PlayCrush;
  // Four ids share one routine. PlayFlipCoin checks the vertical pair and HFLIPCOIN by name and
  // treats any other id through its default case, which lays the picture against the right edge.
  if (effect >= ZV_FX_VFLIPCOIN && effect <= ZV_FX_HLOWFLIPCOIN) return PlayFlipCoin;
  if (effect >= ZV_FX_TURNDOWNTOP && effect <= ZV_FX_TURNDOWNRIGHT) return PlayTurnDown;
  if (effect >= ZV_FX_WATER1 && effect <= ZV_FX_WATER4) return PlayWater;
  switch (effect) {
    case ZV_FX_VOPENCURTAIN: return PlayVOpenCurtain;
    case ZV_FX_VCLOSECURTAIN: return PlayVCloseCurtain;
    case ZV_FX_HOPENCURTAIN: return PlayHOpenCurtain;
    case ZV_FX_HCLOSECURTAIN: return PlayHCloseCurtain;
    case ZV_FX_BARS: return PlayBars;
    case ZV_FX_QUARTERS: return PlayQuarters;
    case ZV_FX_REVEALLEFT: return PlayRevealLeft;
    case ZV_FX_REVEALRIGHT: return PlayRevealRight;
    case ZV_FX_REVEALTOP: return PlayRevealTop;
    case ZV_FX_REVEALBOTTOM: return PlayRevealBottom;
    case ZV_FX_VLINES2: return PlayVLines2;
    case ZV_FX_HLINES2: return PlayHLines2;
    case ZV_FX_HLINES: return PlayHLines;
    case ZV_FX_VLINES: return PlayVLines;
    case ZV_FX_HFLOWTOP: return PlayHFlowTop;
    case ZV_FX_HFLOWBOTTOM: return PlayHFlowBottom;
    case ZV_FX_VFLOWLEFT: return PlayVFlowLeft;
    case ZV_FX_VFLOWRIGHT: return PlayVFlowRight;
    case ZV_FX_HOPENGATE: return PlayHOpenGate;
    case ZV_FX_HCLOSEGATE: return PlayHCloseGate;
    case ZV_FX_VOPENGATE: return PlayVOpenGate;
    case ZV_FX_VCLOSEGATE: return PlayVCloseGate;
    case ZV_FX_PUZZLE: return PlayPuzzle;
    case ZV_FX_DIAGONAL: return PlayDiagonal;
    case ZV_FX_CLOCKWIPE: return PlayClockWipe;
    case ZV_FX_STAR: return PlayStar;
    // One routine serves both ids. Whatever differs between them has to come from the parameters
    // it is called with.
    case ZV_FX_HSTRANGEPUSH:
    case ZV_FX_VSTRANGEPUSH: return PlayStrangePush;
    case ZV_FX_SPIRAL: return PlaySpiral;
    case ZV_FX_SWISS: return PlaySwiss;
    case ZV_FX_QUADRECT: return PlayQuadRect;
    case ZV_FX_HSPLIT:
    case ZV_FX_VSPLIT: return PlaySplit;
    case ZV_FX_UPNDOWN: return PlayUpNDown;
    case ZV_FX_CARDTOP:
    case ZV_FX_CARDBOTTOM: return PlayCard;
    case ZV_FX_SUN: return PlaySun;
    case ZV_FX_CROSSFADE: return PlayCrossFade;
    // PlayFade chooses what to tint by p->effect: for BLEND it tints the new picture, and for
    // FADE, or any undo, it tints the old one.
    case ZV_FX_FADE:
    case ZV_FX_BLEND: return PlayFade;
    case ZV_FX_ZOOMIN:
    case ZV_FX_ZOOMOUT: return PlayZoomInOut;
    case ZV_FX_PIXELZOOM1:
    case ZV_FX_PIXELZOOM2: return PlayPixelZoom;
    case ZV_FX_STRUDEL: return PlayStrudel;
    case ZV_FX_DISSOLVE: return PlayDissolve;
    default: return nullptr;  // the SCROLL ids, 113, and ids outside 0..139
  }
}
