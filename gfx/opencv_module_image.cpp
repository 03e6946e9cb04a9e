// The drawing module's bytes, linked into the program so that a player
// copied anywhere (or with an applet appended) still carries it.
__asm__(".section .rodata\n"
        ".balign 64\n"
        ".globl zvOpenCVModuleStart\n"
        ".hidden zvOpenCVModuleStart\n"
        "zvOpenCVModuleStart:\n"
        ".incbin \"" ZV_OPENCV_MODULE_PATH "\"\n"
        ".globl zvOpenCVModuleEnd\n"
        ".hidden zvOpenCVModuleEnd\n"
        "zvOpenCVModuleEnd:\n"
        ".previous\n");
