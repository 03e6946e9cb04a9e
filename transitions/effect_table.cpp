// The effect ids and the routines that play them.
#include "transitions/transition.h"

zvEffectRoutine EffectRoutine(int32_t effect) {
  if (effect >= 0 && effect <= 6) return PlayHStripes;
  if (effect >= 7 && effect <= 13) return PlayVStripes;
  if (effect >= 14 && effect <= 18) return PlayHBlinds;
  if (effect >= 19 && effect <= 23) return PlayVBlinds;
  if (effect >= 38 && effect <= 46) return PlayRect;
  if (effect >= 55 && effect <= 69) return PlayStretchZoom;
  if (effect >= 78 && effect <= 81) return PlayPush;
  if (effect >= 84 && effect <= 87) return PlayRoll;
  if (effect >= 88 && effect <= 96) return PlayRectBack;
  if (effect >= 101 && effect <= 104) return PlaySlide;
  if (effect >= 120 && effect <= 123) return PlayCrush;
  if (effect >= 124 && effect <= 127) return PlayFlipCoin;
  if (effect >= 128 && effect <= 131) return PlayTurnDown;
  if (effect >= 134 && effect <= 137) return PlayWater;
  switch (effect) {
    case 24: return PlayVOpenCurtain;
    case 25: return PlayVCloseCurtain;
    case 26: return PlayHOpenCurtain;
    case 27: return PlayHCloseCurtain;
    case 28: return PlayBars;
    case 29: return PlayQuarters;
    case 30: return PlayRevealLeft;
    case 31: return PlayRevealRight;
    case 32: return PlayRevealTop;
    case 33: return PlayRevealBottom;
    case 34: return PlayVLines2;
    case 35: return PlayHLines2;
    case 36: return PlayHLines;
    case 37: return PlayVLines;
    case 70: return PlayHFlowTop;
    case 71: return PlayHFlowBottom;
    case 72: return PlayVFlowLeft;
    case 73: return PlayVFlowRight;
    case 74: return PlayHOpenGate;
    case 75: return PlayHCloseGate;
    case 76: return PlayVOpenGate;
    case 77: return PlayVCloseGate;
    case 82: return PlayPuzzle;
    case 83: return PlayDiagonal;
    case 97: return PlayClockWipe;
    case 98: return PlayStar;
    case 99:
    case 100: return PlayStrangePush;
    case 105: return PlaySpiral;
    case 106: return PlaySwiss;
    case 107: return PlayQuadRect;
    case 108:
    case 109: return PlaySplit;
    case 110: return PlayUpNDown;
    case 111:
    case 112: return PlayCard;
    case 114: return PlaySun;
    case 115: return PlayCrossFade;
    case 116:
    case 117: return PlayFade;
    case 118:
    case 119: return PlayZoomInOut;
    case 132:
    case 133: return PlayPixelZoom;
    case 138: return PlayStrudel;
    case 139: return PlayDissolve;
    default: return nullptr;  // the SCROLL ids, 113, and ids outside 0..139
  }
}
