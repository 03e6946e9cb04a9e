// Reading a row: sample selection, notes and the effects that act when the
// row is read.
#include <cstring>

#include "sound/module_internal.h"
#include "sound/module_tables.h"

// The note's place in the finetune-0 row; 35 when the period is not there.
static int32_t NoteIndex(int32_t period) {
  // The scan returns the first index whose finetune-0 period matches exactly, so no nearest note
  // is chosen.
  for (int32_t i = 0; i < 36; i++)
    if (ModulePeriodTable[0][i] == period) return i;
  return 35;
}

// The invert loop: every few rows one more byte of the sample's loop is
// inverted. Writes stay inside the sample.
static void UpdateFunk(zvModulePlayer* p, zvModuleChannel* ch) {
  // A speed of 0 returns here, so the counter and the position stay as they were until an EFy with
  // a nonzero y.
  const int32_t speed = ch->funkValue >> 4;
  if (speed == 0) return;
  // The counter adds this speed's table value once per row read and acts only when the sum is a
  // multiple of 8, then starts again from 0; for example, an entry of 4 gives 4, then 8, so the
  // effect acts on every second row.
  ch->funkCounter += ModuleFunkTable[speed & 15];
  if (ch->funkCounter % 8 != 0) return;
  ch->funkCounter = 0;
  const zvModuleSample* s = &p->samples[ch->sample];
  ch->funkPosition++;
  // The position walks the loop's length in whole bytes and wraps to 0 at its end; a loop shorter
  // than one byte keeps it at 0.
  if (ch->funkPosition >= (s->repeatLength >> ZV_MODULE_FIXED)) ch->funkPosition = 0;
  // A loop that starts at byte 0, or a sample without data, leaves the bytes unchanged, but the
  // position above has still moved.
  if (s->repeatStart == 0 || s->data == nullptr) return;
  const int64_t at = (s->repeatStart >> ZV_MODULE_FIXED) + ch->funkPosition;
  if (at < (s->length >> ZV_MODULE_FIXED)) {
    int8_t* bytes = const_cast<int8_t*>(s->data);  // the image is the player's to change
    bytes[at] = int8_t(~bytes[at]);
  }
  if (ch->position >= 0) {
    ch->position += int64_t(ch->funkPosition) << ZV_MODULE_FIXED;
    const int64_t bytes = ch->position >> ZV_MODULE_FIXED;
    // offsetMemory holds bytes as int32, so the 64-bit byte position is capped at INT32_MAX before
    // it is narrowed.
    ch->offsetMemory = bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
  }
}

// Fxx splits by value: 1..31 sets the ticks per row, and 32 and up sets the tempo, with
// samplesPerTick = innerRate*60/(24*bpm); for example, innerRate 96000 at 125 gives 5760000/3000 =
// 1920 inner samples per tick.
static void SetSpeed(zvModulePlayer* p, int32_t value) {
  if (value == 0) {
    p->songEnds++;  // marks the end only: playback goes on
  } else if (value < 32) {
    p->speed = value;
  } else {
    p->bpm = value;
    // The product is formed in 64 bits, so innerRate*60 cannot overflow int32 before the division.
    p->samplesPerTick = int32_t(int64_t(p->innerRate) * 60 / (24 * value));
  }
}

// E1y and E2y act once, on the row read: the base period and the portamento target move together
// by the delta, each clamped to 1..ZV_PERIOD_MAX, and the played period takes the base, so any
// vibrato offset is dropped.
static void ChangeFinePeriod(const zvModulePlayer* p, zvModuleChannel* ch, int32_t delta) {
  ch->basePeriod = ClampInt(ch->basePeriod + delta, 1, ZV_PERIOD_MAX);
  ch->portaTarget = ClampInt(ch->portaTarget + delta, 1, ZV_PERIOD_MAX);
  ch->period = ch->basePeriod;
  SetChannelStep(p, ch);
}

static void PatternLoop(zvModulePlayer* p, zvModuleChannel* ch, int32_t y) {
  // E60 marks the loop row only while no loop is counting, so a mark reached during a running loop
  // does not move it.
  if (y == 0) {
    if (ch->loopCount == 0) ch->loopRow = p->row;
    return;
  }
  // The first E6y arms the count and jumps, and each later pass decrements it; with y=2 the count
  // goes 2 (jump), 1 (jump), 0 (fall through), so the looped rows play three times.
  if (ch->loopCount == 0) {
    ch->loopCount = y;
  } else if (--ch->loopCount == 0) {
    return;
  }
  p->loopJump = ch->loopRow;
}

static void ExtendedEffect(zvModulePlayer* p, zvModuleChannel* ch, const zvModuleCell* c, bool note) {
  const int32_t y = c->y;
  switch (c->x) {
    case 0x0:
      // Even y turns the filter on and odd y turns it off, but only when the options allow the
      // filter; otherwise the row leaves it unchanged.
      if (p->options & ZV_MODULE_FILTER_ALLOWED) p->filterOn = y % 2 == 0;
      break;
    case 0x1:
      ChangeFinePeriod(p, ch, -y);
      break;
    case 0x2:
      ChangeFinePeriod(p, ch, y);
      break;
    case 0x3:  // glissando: the low nibble
      ch->funkValue = (ch->funkValue & 0xF0) | y;
      break;
    case 0x4:
      ch->vibratoWave = y & 3;
      break;
    case 0x5:
      // Finetune acts only on a row with a note: it re-reads the period from finetune row y at the
      // note's index and restarts the sample from its start.
      if (note) {
        ch->finetune = y;
        ch->basePeriod = ch->period = ch->portaTarget = ModulePeriodTable[y][ch->noteIndex];
        SetChannelStep(p, ch);
        StartChannelSample(p, ch, 0);
      }
      break;
    case 0x6:
      PatternLoop(p, ch, y);
      break;
    case 0x7:
      ch->tremoloWave = y & 3;
      break;
    case 0x9:
      // The sample starts at once, and RunChannelTick counts y+1 down starting on the read tick,
      // restarting the sample and reloading y at zero; with E93 the extra starts fall on ticks 3,
      // 6, 9 of the row, counting the read tick as 0.
      StartChannelSample(p, ch, 0);
      ch->counter = y + 1;
      ch->counterReload = y;
      break;
    case 0xA:
      ch->volume = ClampInt(ch->volume + y, 0, ZV_VOLUME_MAX);
      break;
    case 0xB:
      ch->volume = ClampInt(ch->volume - y, 0, ZV_VOLUME_MAX);
      break;
    case 0xC:
      // The count is y+1 because RunChannelTick also decrements on the read tick: EC2 silences on
      // tick 2, and EC0 silences on the read tick itself.
      ch->cutCounter = y + 1;
      break;
    case 0xD:
      // StartNote skipped the start for EDy, and this counter with reload 0 starts the sample
      // once, on tick y; without a note the delay does nothing.
      if (note) {
        ch->counter = y + 1;
        ch->counterReload = 0;
      }
      break;
    case 0xE:
      // RunModuleTick spends the next y row boundaries without reading a row, so the row lasts y+1
      // times its ticks while the tick effects go on.
      p->patternDelay = y;
      break;
    case 0xF:  // the invert loop's speed: the high nibble
      ch->funkValue = (ch->funkValue & 0x0F) | (y << 4);
      break;
    default:  // E8y: nothing
      break;
  }
}

// x slides up and takes precedence, and y slides down only when x is 0: A30 gives +3, A05 gives -5
// and A35 gives +3.
static int32_t SlideOf(const zvModuleCell* c) { return c->x != 0 ? c->x : -int32_t(c->y); }

static void RowEffect(zvModulePlayer* p, zvModuleChannel* ch, const zvModuleCell* c, bool note) {
  switch (c->effect) {
    case 0x0:
      // Parameter 00 is no effect, and ReadCell has already cleared arpeggio for this row.
      if (c->parameter != 0) ch->arpeggio = c->parameter;
      break;
    case 0x1:
      // Sliding up lowers the period, which raises the pitch, so 1xx stores a negative change per
      // tick.
      ch->periodSlide = -int32_t(c->parameter);
      break;
    case 0x2:
      ch->periodSlide = c->parameter;
      break;
    case 0x3:
      // 300 keeps the previous speed; portamento stays off while no speed has ever been given.
      if (c->parameter != 0) ch->portaSpeed = c->parameter;
      ch->portaActive = ch->portaSpeed != 0;
      break;
    case 0x4:
      // Depth and speed each keep their last nonzero value, so 400 continues the previous vibrato.
      if (c->y != 0) ch->vibratoDepth = c->y;
      if (c->x != 0) ch->vibratoSpeedMemory = c->x;
      ch->vibratoSpeed = ch->vibratoSpeedMemory;
      break;
    case 0x5:
      // 5xy and 6xy continue the tone portamento or vibrato with their stored settings while they
      // slide the volume.
      ch->volumeSlide = SlideOf(c);
      ch->portaActive = ch->portaSpeed != 0;
      break;
    case 0x6:
      ch->volumeSlide = SlideOf(c);
      ch->vibratoSpeed = ch->vibratoSpeedMemory;
      break;
    case 0x7:
      // Depth is stored doubled; with the >>8 in RunChannelTick this gives about the same scale as
      // vibrato's >>7.
      if (c->y != 0) ch->tremoloDepth = 2 * c->y;
      if (c->x != 0) ch->tremoloSpeedMemory = c->x;
      ch->tremoloSpeed = ch->tremoloSpeedMemory;
      break;
    case 0xA:
      ch->volumeSlide = SlideOf(c);
      break;
    case 0xB:
      // Bxx and Dxy only record the jump, and AdvanceRow applies it when the row ends, so a later
      // channel in the same row can overwrite it.
      p->jumpPosition = c->parameter;
      break;
    case 0xC:
      ch->volume = ClampInt(c->parameter, 0, ZV_VOLUME_MAX);
      break;
    case 0xD: {
      // The digits are read as decimal, so D12 is row 12; a value past 63, such as D70, starts the
      // next pattern at row 0.
      const int32_t row = c->x * 10 + c->y;
      p->breakRow = row > 63 ? 0 : row;
      break;
    }
    case 0xE:
      ExtendedEffect(p, ch, c, note);
      break;
    case 0xF:
      SetSpeed(p, c->parameter);
      break;
    default:  // 8xx: nothing; 9xx acts with the note
      break;
  }
}

// A note: periods from the table (or only the target for tone portamento),
// and the sample (re)started unless a note delay holds it back.
static void StartNote(zvModulePlayer* p, zvModuleChannel* ch, const zvModuleCell* c, int32_t selected,
                      int32_t cellSample) {
  ch->notePeriod = c->period;
  ch->vibratoPosition = 0;
  ch->tremoloPosition = 0;
  // A sample named in the cell, or reselected, brings its own finetune; otherwise the channel
  // keeps the finetune it had.
  if (selected != 0) ch->finetune = p->samples[selected].finetune;
  // The cell's period is found in the finetune-0 row, and the same index in the channel's finetune
  // row gives the period that plays.
  ch->noteIndex = NoteIndex(c->period);
  const int32_t period = ModulePeriodTable[ch->finetune][ch->noteIndex];
  // The sample chosen is the one selected, else one queued by an earlier row without a note, else
  // the current one.
  const int32_t next = selected != 0 ? selected : ch->pendingSample != 0 ? ch->pendingSample : ch->sample;
  // With 3xx or 5xy the note only sets the target and the pitch keeps sliding; the sample restarts
  // only when the cell itself names one.
  if (c->effect == 0x3 || c->effect == 0x5) {
    ch->portaTarget = period;
    if (cellSample != 0) {
      ch->sample = next;
      ch->pendingSample = 0;
      StartChannelSample(p, ch, 0);
    }
    return;
  }
  ch->basePeriod = ch->period = ch->portaTarget = period;
  SetChannelStep(p, ch);
  ch->sample = next;
  ch->pendingSample = 0;
  if (c->effect == 0xE && c->x == 0xD) return;  // the delay starts it
  int64_t offset = 0;
  if (c->effect == 0x9) {
    // 9xx offsets are in steps of 256 bytes, and 900 reuses the last offset; for example, 920
    // starts 0x20*256 = 8192 bytes in.
    if (c->parameter != 0) ch->offsetMemory = c->parameter * 256;
    offset = ch->offsetMemory;
  }
  StartChannelSample(p, ch, offset);
}

static void ReadCell(zvModulePlayer* p, zvModuleChannel* ch, const zvModuleCell* c) {
  ch->volumeBefore = ch->volume;
  const int32_t cellSample = c->sample <= ZV_MODULE_SAMPLES ? c->sample : 0;  // higher numbers are ignored
  // sampleNumber remembers the last sample named in any cell, even a cell without a note, for the
  // reselection below.
  if (cellSample != 0) ch->sampleNumber = cellSample;

  // Whether vibrato or arpeggio ran on the previous row is saved before the per-row effects are
  // cleared, so each continuous effect lasts only while the rows repeat it.
  const bool vibratoRan = ch->vibratoSpeed != 0;
  const bool arpeggioRan = ch->arpeggio != 0;
  ch->vibratoSpeed = ch->tremoloSpeed = 0;
  ch->volumeSlide = ch->periodSlide = ch->arpeggio = 0;
  ch->counter = ch->counterReload = 0;
  ch->portaActive = 0;
  ch->effect = c->effect;

  const bool note = c->period != 0;
  // The pitch goes back to the base period on a new note, when vibrato ends (4xy and 6xy continue
  // it), or after an arpeggio, so no offset from them is left.
  if (note || (vibratoRan && c->effect != 0x4 && c->effect != 0x6) || arpeggioRan) {
    ch->period = ch->basePeriod;
    SetChannelStep(p, ch);
  }
  // The invert loop steps once for every row read, whatever the cell holds.
  UpdateFunk(p, ch);

  int32_t selected = cellSample;
  bool reselected = false;
  // A note with no sample number under 0xx, Cxx or Fxx plays the last named sample again, but
  // without resetting its volume.
  if (selected == 0 && note && (c->effect == 0x0 || c->effect == 0xC || c->effect == 0xF) && ch->sampleNumber != 0) {
    selected = ch->sampleNumber;
    reselected = true;
  }
  // A sample number in the cell resets the volume to the sample's default, and a Cxx in RowEffect
  // can still override it.
  if (selected != 0 && !reselected) {
    const int32_t v = p->samples[selected].volume;
    ch->volume = ClampInt(v, 0, ZV_VOLUME_MAX);
  }
  // A sample number without a note starts nothing; StartNote also takes it if a note comes before
  // the loop end.
  if (selected != 0 && !note) ch->pendingSample = selected;
  if (note) StartNote(p, ch, c, selected, cellSample);
  // The effect runs after the note, so E5y and EDy see the channel's new note.
  RowEffect(p, ch, c, note);
}

void ReadModuleRow(zvModulePlayer* p) {
  const zvModulePattern* pattern = &p->patterns[p->orders[p->songPosition]];
  // Channels are read in order 0..3, so a later channel's break, jump or speed overwrites an
  // earlier one's.
  for (int32_t i = 0; i < ZV_MODULE_CHANNELS; i++) ReadCell(p, &p->channels[i], &pattern->cells[p->row][i]);
}
