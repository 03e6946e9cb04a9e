// Ticks: row timing, the effects that act on every tick, the song's
// progress from row to row.
#include "sound/module_internal.h"
#include "sound/module_tables.h"

// Position is taken mod 64. Wave 0 is the sine table, positive in the first half and negated in
// the second. Wave 1 is a ramp from 0 to 248, then from -256 to -8. Waves 2 and 3 are a square of
// +255 and -255.
int32_t ModuleWave(int32_t wave, int32_t position) {
  position &= 63;
  switch (wave & 3) {
    case 0: {
      const int32_t v = ModuleSineTable[position & 31];
      return position < 32 ? v : -v;
    }
    case 1:
      return position * 8 - (position > 31 ? 512 : 0);
    default:
      return position > 31 ? -255 : 255;
  }
}

// Glissando: the table period of the channel's finetune at or just below.
static int32_t GlissandoPeriod(const zvModuleChannel* ch, int32_t period) {
  // The first entry at or below the period is returned; if the whole row lies above it, the last
  // entry is returned.
  const int16_t* row = ModulePeriodTable[ch->finetune & 15];
  for (int32_t i = 0; i < 36; i++)
    if (row[i] <= period) return row[i];
  return row[35];
}

static void TonePortamento(const zvModulePlayer* p, zvModuleChannel* ch) {
  // The base moves portaSpeed per tick toward the target and stops exactly on it; for example,
  // base 400, target 380 and speed 8 give 392, 384, 380.
  int32_t base = ch->basePeriod;
  if (base < ch->portaTarget) {
    base += ch->portaSpeed;
    if (base > ch->portaTarget) base = ch->portaTarget;
  } else if (base > ch->portaTarget) {
    base -= ch->portaSpeed;
    if (base < ch->portaTarget) base = ch->portaTarget;
  }
  ch->basePeriod = ClampInt(base, ZV_PERIOD_LOW, ZV_PERIOD_HIGH);
  // With glissando on, the played period snaps to a table note while basePeriod keeps the exact
  // slide.
  ch->period = (ch->funkValue & 0x0F) != 0 ? GlissandoPeriod(ch, ch->basePeriod) : ch->basePeriod;
  SetChannelStep(p, ch);
}

static void Arpeggio(const zvModulePlayer* p, zvModuleChannel* ch) {
  int32_t semitones = 0;
  // tickCounter mod 3 picks the note: 0 plays it unchanged, 1 adds x semitones and 2 adds y,
  // capped at index 35.
  switch (p->tickCounter % 3) {
    case 2:
      semitones = ch->arpeggio & 0x0F;
      break;
    case 1:
      semitones = ch->arpeggio >> 4;
      break;
    default:
      break;
  }
  int32_t index = ch->noteIndex + semitones;
  if (index > 35) index = 35;
  // Only the step changes; period and basePeriod stay, so ReadCell can restore the note when the
  // arpeggio stops.
  ch->step = ModuleStep(ModulePeriodTable[ch->finetune & 15][index], p->innerRate);
}

static void Vibrato(const zvModulePlayer* p, zvModuleChannel* ch) {
  // The depth scales the wave by depth/128; for example, depth 8 at wave value 255 gives 2040>>7 =
  // 15.
  const int32_t delta = (ModuleWave(ch->vibratoWave, ch->vibratoPosition) * ch->vibratoDepth) >> 7;
  ch->period = ClampInt(ch->basePeriod + delta, ZV_PERIOD_LOW, ZV_PERIOD_HIGH);
  SetChannelStep(p, ch);
  ch->vibratoPosition = (ch->vibratoPosition + ch->vibratoSpeed) & 63;
}

void RunChannelTick(zvModulePlayer* p, zvModuleChannel* ch) {
  // On the tick that read the row, effects 1xx..6xy leave the pitch alone, so their pitch changes
  // begin on the next tick; the volume work below runs on every tick.
  const bool heldBack = p->firstTick && ch->effect >= 0x1 && ch->effect <= 0x6;
  if (!heldBack) {
    // Only one pitch effect runs per tick, in this order of precedence.
    if (ch->periodSlide != 0) {
      ch->period = ClampInt(ch->period + ch->periodSlide, ZV_PERIOD_LOW, ZV_PERIOD_HIGH);
      ch->basePeriod = ch->period;
      SetChannelStep(p, ch);
    } else if (ch->portaActive) {
      TonePortamento(p, ch);
    } else if (ch->arpeggio != 0) {
      Arpeggio(p, ch);
    } else if (ch->vibratoSpeed != 0) {
      Vibrato(p, ch);
    }
  }

  if (ch->volumeSlide != 0) ch->volume = ClampInt(ch->volume + ch->volumeSlide, 0, ZV_VOLUME_MAX);
  int32_t tremolo = 0;
  if (ch->tremoloSpeed != 0) {
    tremolo = (ModuleWave(ch->tremoloWave, ch->tremoloPosition) * ch->tremoloDepth) >> 8;
    ch->tremoloPosition = (ch->tremoloPosition + ch->tremoloSpeed) & 63;
  }
  if (ch->cutCounter > 0 && --ch->cutCounter == 0) ch->volume = 0;
  if (ch->counter > 0 && --ch->counter == 0) {
    StartChannelSample(p, ch, 0);
    ch->counter = ch->counterReload;
  }
  // Tremolo offsets only finalVolume, so volume keeps the value the slides give it.
  ch->finalVolume = ClampInt(ch->volume + tremolo, 0, ZV_VOLUME_MAX);
}

// The row after the one just played: a loop, a jump or a break when one is
// pending, else the next row; past the song's end the song starts again.
static void AdvanceRow(zvModulePlayer* p) {
  int32_t position = p->songPosition;
  if (p->loopJump >= 0) {
    p->row = p->loopJump;
  } else if (p->breakRow >= 0 || p->jumpPosition >= 0) {
    // Bxx decides the position; a Dxy without Bxx goes to the next position, and a Bxx without Dxy
    // starts at row 0.
    position = p->jumpPosition >= 0 ? p->jumpPosition : position + 1;
    p->row = p->breakRow >= 0 ? p->breakRow : 0;
  } else if (++p->row >= ZV_MODULE_ROWS) {
    p->row = 0;
    position++;
  }
  // Any position past songLength, including a Bxx past the end, wraps to 0 and adds one to
  // songEnds.
  if (position >= p->songLength) {
    p->songEnds++;
    position = 0;
  }
  p->songPosition = position;
  p->breakRow = p->jumpPosition = p->loopJump = -1;
}

// firstTick is 1 only on the tick that reads a row; the first read after a jump does not advance,
// because rowStarted is 0.
void RunModuleTick(zvModulePlayer* p) {
  p->firstTick = 0;
  if (p->tickCounter == 0) {
    if (p->patternDelay > 0) {
      p->patternDelay--;
    } else {
      if (p->rowStarted) AdvanceRow(p);
      p->rowStarted = 1;
      ReadModuleRow(p);
      p->firstTick = 1;
    }
    // tickCounter is reloaded and decremented at once, so a row lasts speed ticks, and an Fxx read
    // on this row already sets them.
    p->tickCounter = p->speed;
  }
  p->tickCounter--;
  for (int32_t i = 0; i < ZV_MODULE_CHANNELS; i++) RunChannelTick(p, &p->channels[i]);
}

int32_t ModulePosition(zvModulePlayer* p, int32_t query, int32_t value) {
  switch (query) {
    case 1:
      return p->row;
    case 2:
      return p->songPosition;
    case 0: {
      // An empty song still accepts position 0.
      const int32_t positions = p->songLength > 0 ? p->songLength : 1;
      if (value < 0 || value >= positions) return -1;
      // The jump takes effect on the next tick: with rowStarted and tickCounter at 0,
      // RunModuleTick reads row 0 of the new position without advancing, and pending jumps and
      // delays are dropped.
      p->songPosition = value;
      p->row = 0;
      p->rowStarted = 0;
      p->tickCounter = 0;
      p->patternDelay = 0;
      p->breakRow = p->jumpPosition = p->loopJump = -1;
      return 0;
    }
    default:
      return -1;
  }
}
