// Sanitizer options every fuzz target starts with.
extern "C" const char* __asan_default_options()
{
    // clang links libFuzzer and the C++ library ahead of everything else, so
    // a shared sanitizer runtime cannot come first. Nothing before it replaces
    // malloc or free, so its interceptors still see every allocation.
    return "verify_asan_link_order=0";
}
