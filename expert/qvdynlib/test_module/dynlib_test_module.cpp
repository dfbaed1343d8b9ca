// A library for the loader's tests to load: one exported entry point, which counts its calls. The
// count starts again at 1 only when the library was unloaded and loaded anew.
extern "C" DYNLIB_TEST_EXPORT int dynlibTestModuleCallCount()
{
    static int calls = 0;
    return ++calls;
}
