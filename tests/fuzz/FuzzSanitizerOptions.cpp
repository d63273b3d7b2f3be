// Linked into every fuzz program.
//
// The address sanitizer's runtime keeps its own record of the thread-local blocks of libraries
// opened at run time (the movie codecs, for one), to scan them for pointers. For a block that
// starts 16 bytes into a page it takes the 16 bytes before it for an old C library's block header
// and reads the block's place and size from them; this C library allocates those blocks with
// malloc, so what it reads is the allocator's own chunk header, and the leak check at exit then
// scans a range starting near address zero and crashes. Whether a block lands there depends on
// every allocation before it, so a run failed or passed by the inputs it happened to try. Without
// that record the leak check reaches those blocks as any other allocation, from the thread's own
// vector of them.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
