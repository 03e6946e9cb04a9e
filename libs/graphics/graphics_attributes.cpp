// GetAttribute: numbered attributes of every kind of script object.
#include "base/error_codes.h"
#include "libs/graphics/graphics_commands.h"
#include "libs/graphics/graphics_constants.h"
#include "libs/layers/layer_commands.h"
#include "objects/anim_store.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/font.h"
#include "objects/sprite_store.h"
#include "objects/text_objects.h"
#include "objects/text_state.h"
#include "player/broker.h"
#include "player/runtime.h"
#include "vm/api.h"

// The default font opened here when neither the current nor the default font exists; it is null
// until then and after closing.
static zvFont* OwnFont = nullptr;

// Prefers the current font, then the default one, then a font of its own from the service. A
// failed open leaves OwnFont null, so the next call tries again.
zvFont* AttributeFont() {
  if (CurrentFont != nullptr) return CurrentFont;
  if (DefaultFont() != nullptr) return DefaultFont();
  if (OwnFont == nullptr && OpenFontService(&OwnFont) != 0) OwnFont = nullptr;
  return OwnFont;
}

// The service hands every caller the same default font: while the text
// library holds it (it opened after ours was asked for), its clean-up
// closes the service, and ours would free the font under it.
void CloseAttributeFont() {
  // OwnFont is forgotten in both cases, so a later call opens the service anew.
  if (OwnFont != nullptr && CurrentFont == nullptr) CloseFontService();
  OwnFont = nullptr;
}

// The returned 1 is the count of results pushed.
static VmCommandResult PushInt(VmThread* L, int32_t v) {
  VmPushNumber(L, v);
  return 1;
}

// Needs layers switched on and looks the number up in the current target. Frame counts are
// answered only for anim layers, with the current frame one-based, e.g. stored frame 0 reports 1.
static VmCommandResult LayerAttribute(VmThread* L, int32_t number, int32_t attr) {
  if (!DrawTarget.layersOn) return ZV_ERR_NEEDS_LAYERS;
  const zvLayer* l = FindLayer(CurrentTarget, number);
  if (l == nullptr) return ZV_ERR_LAYER_RANGE;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, l->width);
    case ATTR_HEIGHT: return PushInt(L, l->height);
    case ATTR_XPOS: return PushInt(L, l->x);
    case ATTR_YPOS: return PushInt(L, l->y);
    case ATTR_TYPE: return PushInt(L, l->kind);
    case ATTR_VISIBLE: return PushInt(L, l->hidden ? 0 : 1);
    case ATTR_NUMFRAMES:
    case ATTR_CURFRAME:
      if (l->kind != OBJ_ANIM) return ZV_ERR_NOT_ANIM_LAYER;
      return PushInt(L, attr == ATTR_NUMFRAMES ? l->frames : l->frame + 1);
    case ATTR_LAYERID: return PushInt(L, number);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

// The BGPic, brush, anim, clip region and text object handlers share one pattern. An unknown id
// returns that type's not-found error before the attribute is looked at, and an unknown attribute
// returns ZV_ERR_UNKNOWN_ATTRIBUTE.
static VmCommandResult BGPicAttribute(VmThread* L, int32_t id, int32_t attr) {
  const zvBGPic* p = FindBGPic(id);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, p->width);
    case ATTR_HEIGHT: return PushInt(L, p->height);
    case ATTR_TRANSPARENTCOLOR: return PushInt(L, p->keyColor);
    case ATTR_LAYERS: return PushInt(L, p->layers.count);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

static VmCommandResult BrushAttribute(VmThread* L, int32_t id, int32_t attr) {
  const zvBrush* b = FindBrush(id);
  if (b == nullptr) return ZV_ERR_NO_BRUSH;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, b->width);
    case ATTR_HEIGHT: return PushInt(L, b->height);
    case ATTR_TRANSPARENTCOLOR: return PushInt(L, b->keyColor);
    // Whether the brush has a mask or an alpha plane, as 1 or 0.
    case ATTR_HASMASK: return PushInt(L, b->mask != nullptr);
    case ATTR_HASALPHA: return PushInt(L, b->alpha != nullptr);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

static VmCommandResult AnimAttribute(VmThread* L, int32_t id, int32_t attr) {
  const zvAnim* a = FindAnim(id);
  if (a == nullptr) return ZV_ERR_NO_ANIM;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, a->width);
    case ATTR_HEIGHT: return PushInt(L, a->height);
    case ATTR_TRANSPARENTCOLOR: return PushInt(L, a->keyColor);
    case ATTR_NUMFRAMES: return PushInt(L, a->frameCount);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

static VmCommandResult SpriteAttribute(VmThread* L, int32_t id, int32_t attr) {
  const zvSprite* s = FindSprite(id);
  if (s == nullptr) return ZV_ERR_NO_SPRITE;
  // A sprite can exist without being shown; position and current frame then fail with
  // ZV_ERR_SPRITE_NOT_SHOWN, while ONSCREEN answers 0.
  const zvSpriteInstance* i = FindSpriteInstance(id);
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, s->width);
    case ATTR_HEIGHT: return PushInt(L, s->height);
    case ATTR_TRANSPARENTCOLOR: return PushInt(L, s->keyColor);
    case ATTR_XPOS: return i != nullptr ? PushInt(L, i->x) : VmCommandResult(ZV_ERR_SPRITE_NOT_SHOWN);
    case ATTR_YPOS: return i != nullptr ? PushInt(L, i->y) : VmCommandResult(ZV_ERR_SPRITE_NOT_SHOWN);
    case ATTR_NUMFRAMES: return PushInt(L, s->frameCount);
    // The frame is reported as stored, without the +1 the layer attribute adds.
    case ATTR_CURFRAME: return i != nullptr ? PushInt(L, i->frame) : VmCommandResult(ZV_ERR_SPRITE_NOT_SHOWN);
    // Mask and alpha are judged by the first frame alone.
    case ATTR_HASMASK: return PushInt(L, s->frameMasks[0] != nullptr);
    case ATTR_HASALPHA: return PushInt(L, s->frameAlphas[0] != nullptr);
    case ATTR_ONSCREEN: return PushInt(L, i != nullptr);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

static VmCommandResult ClipRegionAttribute(VmThread* L, int32_t id, int32_t attr) {
  const zvClipRegion* r = FindClipRegion(id);
  if (r == nullptr) return ZV_ERR_NO_CLIP_REGION;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, r->width);
    case ATTR_HEIGHT: return PushInt(L, r->height);
    case ATTR_XPOS: return PushInt(L, r->x);
    case ATTR_YPOS: return PushInt(L, r->y);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

static VmCommandResult TextObjectAttribute(VmThread* L, int32_t id, int32_t attr) {
  const zvTextObject* o = FindTextObject(id);
  if (o == nullptr) return ZV_ERR_NO_TEXT_OBJECT;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, o->width);
    case ATTR_HEIGHT: return PushInt(L, o->height);
    default: return ZV_ERR_UNKNOWN_ATTRIBUTE;
  }
}

// Whatever GetAttribute leaves in v is pushed; v starts at 0 for a tag that fills nothing.
static VmCommandResult TextAttribute(VmThread* L, uint32_t tag) {
  int32_t v = 0;
  GetAttribute(L, tag, &v);
  return PushInt(L, v);
}

static VmCommandResult DisplayAttribute(VmThread* L, int32_t attr) {
  // With no current target, width, height and layer count read 0.
  const zvBGPic* t = CurrentTarget;
  switch (attr) {
    case ATTR_WIDTH: return PushInt(L, t != nullptr ? t->width : 0);
    case ATTR_HEIGHT: return PushInt(L, t != nullptr ? t->height : 0);
    case ATTR_BGPIC: return PushInt(L, DrawTarget.displayedBGPicId);
    case ATTR_LAYERS: return PushInt(L, t != nullptr ? t->layers.count : 0);
    case ATTR_CURSORX: return TextAttribute(L, ZVA_CURSOR_X);
    case ATTR_CURSORY: return TextAttribute(L, ZVA_CURSOR_Y);
    case ATTR_FONTASCENDER:
    case ATTR_FONTDESCENDER:
    case ATTR_FONTNAME:
    case ATTR_FONTSIZE: {
      // No font from any source is reported as out of memory.
      const zvFont* f = AttributeFont();
      if (f == nullptr) return ZV_ERR_OUT_OF_MEMORY;
      if (attr == ATTR_FONTNAME) {
        VmPushString(L, f->name);
        return 1;
      }
      // The descender is the height below the baseline, e.g. height 16 and baseline 13 give 3.
      return PushInt(L, attr == ATTR_FONTASCENDER ? f->baseline
                        : attr == ATTR_FONTDESCENDER ? f->height - f->baseline
                                                     : f->size);
    }
    // Every other number is left to the host display's attribute handler.
    default: return DisplayHostAttribute(L, attr);
  }
}

// The broker tag of a sample's or music's attribute; 0 for a number outside
// the type's list, which is never passed on.
static uint32_t SoundTag(int32_t attr, bool music) {
  switch (attr) {
    case ATTR_TYPE: return music ? ZVA_MUSIC_TYPE : ZVA_SAMPLE_TYPE;
    case ATTR_DURATION: return music ? ZVA_MUSIC_DURATION : ZVA_SAMPLE_DURATION;
    case ATTR_PITCH: return music ? ZVA_MUSIC_PITCH : ZVA_SAMPLE_PITCH;
    case ATTR_POSITION: return music ? ZVA_MUSIC_POSITION : ZVA_SAMPLE_POSITION;
    // Format and bit rate exist only for music; a sample gets 0, which SoundAttribute turns into
    // ZV_ERR_UNKNOWN_ATTRIBUTE.
    case ATTR_FORMAT: return music ? uint32_t(ZVA_MUSIC_FORMAT) : 0;
    case ATTR_BITRATE: return music ? uint32_t(ZVA_MUSIC_BIT_RATE) : 0;
    default: return 0;
  }
}

// Samples and music answer through the sound library's attribute handlers,
// each tag with its own payload.
static VmCommandResult SoundAttribute(VmThread* L, int32_t id, int32_t attr, bool music) {
  uint32_t tag = SoundTag(attr, music);
  if (tag == 0) return ZV_ERR_UNKNOWN_ATTRIBUTE;
  // AttrKind picks the query structure the tag's handler fills: position answers ms and passes as
  // two results, format a name, and every other tag one number.
  switch (AttrKind(tag)) {
    case ZVA_KIND_SAMPLE_POSITION: {
      zvSamplePosition q{id, 0, 0};
      if (!GetAttribute(L, tag, &q)) break;
      VmPushNumber(L, q.ms);
      VmPushNumber(L, q.passes);
      return 2;
    }
    case ZVA_KIND_MUSIC_FORMAT: {
      zvMusicFormat q{id, nullptr};
      // A format query that succeeds without a name counts as a missing music.
      if (!GetAttribute(L, tag, &q) || q.name == nullptr) break;
      VmPushString(L, q.name);
      return 1;
    }
    default: {
      zvObjectQuery q{id, 0};
      if (!GetAttribute(L, tag, &q)) break;
      return PushInt(L, q.value);
    }
  }
  // Any failed query lands here, so the error names the id as if the sample or music did not
  // exist.
  SetErrorArgNumber(id);
  return music ? ZV_ERR_NO_MUSIC : ZV_ERR_NO_SAMPLE;
}

// The arguments are type, object and attribute; the type picks how the second argument is read and
// which handler answers.
VmCommandResult GetAttributeCommand(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t type = CheckIntArg(L, 1);
  int32_t attr = CheckIntArg(L, 3);
  if (type == OBJ_LAYER) {
    // Layers are named through ReadLayerArg, which can fail with its own code before any lookup.
    int32_t number = 0, code = ReadLayerArg(L, 2, &number);
    if (code != 0) return code;
    return LayerAttribute(L, number, attr);
  }
  // Every other type needs a whole number here, the display too, although its handler ignores it.
  int32_t id = CheckIntArg(L, 2);
  switch (type) {
    case OBJ_BGPIC: return BGPicAttribute(L, id, attr);
    case OBJ_SAMPLE: return SoundAttribute(L, id, attr, false);
    case OBJ_BRUSH: return BrushAttribute(L, id, attr);
    case OBJ_ANIM: return AnimAttribute(L, id, attr);
    case OBJ_TEXTOBJECT: return TextObjectAttribute(L, id, attr);
    case OBJ_DISPLAY: return DisplayAttribute(L, attr);
    case OBJ_SPRITE: return SpriteAttribute(L, id, attr);
    case OBJ_MUSIC: return SoundAttribute(L, id, attr, true);
    case OBJ_CLIPREGION: return ClipRegionAttribute(L, id, attr);
    // An unknown object type is a usage error.
    default: return ZV_ERR_WRONG_USAGE;
  }
}
