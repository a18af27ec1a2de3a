// LeakSanitizer's suppressions, built into every program of a sanitizer
// build (TIVOREL_SANITIZE=ON). Only allocations that are meant to live until
// the process ends are listed; anything else that is not freed is a fault.
extern "C" const char* __lsan_default_suppressions() {
    return
        // Decoded images live until the process ends: records are deleted
        // after the imaging library has shut down, when deleting an image is
        // no longer allowed, so the loader's image, its stream and its memory
        // block are never freed.
        "leak:CLayeredWnd::LoadImageResource\n"
        // Fontconfig keeps its configuration and font cache for the life of
        // the process; Pango reaches it when drawing tooltip text.
        "leak:libfontconfig.so\n";
}
