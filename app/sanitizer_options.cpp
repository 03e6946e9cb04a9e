// Runtime options of the player's AddressSanitizer build (linked into that
// build only; ASAN_OPTIONS given at the start still override them).
//
// intercept_tls_get_addr=0: on a display with an accelerated renderer, SDL
// opens OpenGL, whose software driver loads libLLVM; the first read of one
// of its thread-local variables makes glibc allocate that module's
// dynamic TLS block with malloc, and the runtime's __tls_get_addr hook
// records the block's range for the leak check. When the block happens to
// start 16 bytes past a page boundary, the hook (GCC 12's runtime) takes it
// for glibc 2.19's layout, reads a size and a start from the allocator's
// chunk header in front of it, and records a range that is not memory
// (e.g. 0x11fe-0x1800002300). The leak check at the exit then scans it and
// its tracer dies of SIGSEGV ("Tracer caught signal 11"), which fails the
// run whatever it did, in some runs and not in others.
// Without the hook the leak check still sees what those blocks hold: with
// glibc 2.25 and later they are malloc allocations of the dynamic linker's,
// which the leak check scans as roots, so a pointer kept only in a loaded
// library's thread-local variable is not taken for a leak, and real leaks
// are still reported.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
