// The source the test framework's precompiled header is built with; the header itself is named
// in cmake/ZefBuild.cmake and used by every test program.
