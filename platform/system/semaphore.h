// Semaphores: locks that the same task may take again while it holds them,
// as many times as it releases them.
#pragma once

struct zvSemaphore;

// NULL when out of memory.
zvSemaphore* CreateSemaphore();
// NULL is allowed; the semaphore must not be held.
void DeleteSemaphore(zvSemaphore* s);
void LockSemaphore(zvSemaphore* s);
void UnlockSemaphore(zvSemaphore* s);
