// The sound events that the audio output sends to the main task: type 5
// sample end, 6 sample loop, 7 music end, with the id, the time in
// milliseconds and the number of starts. Each of the two senders (the
// sound hook and the streaming task) has its own pool of 1024 messages
// made when the pools open; an event whose pool is empty is dropped, and a
// message the main task has read goes back to its sender's pool. Nothing
// is allocated while events are sent.
#pragma once

#include <cstdint>

enum { ZV_SOUND_EVENT_POOL = 1024 };
enum zvSoundEventSender { ZV_EVENTS_FROM_HOOK = 0, ZV_EVENTS_FROM_TASK = 1 };
enum zvSoundEventType { ZV_SOUND_SAMPLE_END = 5, ZV_SOUND_SAMPLE_LOOP = 6, ZV_SOUND_MUSIC_END = 7 };

// Fills both pools; events waiting from before are dropped.
void OpenSoundEventPools();
// No event is sent after this; waiting ones are dropped.
void CloseSoundEventPools();
// 1 when the event was sent, 0 when it was dropped (pool empty or closed).
int PostSoundEvent(int32_t sender, int32_t type, int32_t id, int32_t time, int32_t starts);
// Takes the oldest waiting sound event: its type and its three values (a
// the id, b the time, c the starts); returns 1, or 0 when none waits (the
// outputs are then left alone).
int FetchSoundEvent(int32_t* type, int32_t* a, int32_t* b, int32_t* c);
