// The binding tests' model fixture (temporary model folders, generated model
// libraries, logged batch mode), compiled into this test program.
#ifndef VX_BINDING_TESTLIB_DIR
#define VX_BINDING_TESTLIB_DIR VX_BUILD_ROOT "/tests/binding_libs"
#endif
#include "sim/binding/tests/BindingTestSupport.cpp"
