// LeakSuppressions.cpp — linked into every test program. Libraries that Qt loads keep caches they
// never free (fontconfig's font cache with the first widget or text; D-Bus, xcb and Xlib
// connections on a real X server); they are not ours to free, so the leak checker of the sanitizer
// build is told so. It reads this hook itself; a build without the sanitizer never calls it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libxcb\nleak:libX11\n";
}
