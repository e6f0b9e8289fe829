// The binding's model fixture (temporary model folders, logged batch mode,
// model libraries built by vxinput), compiled into these tests.
#ifndef VX_BINDING_TESTLIB_DIR
#define VX_BINDING_TESTLIB_DIR VX_BUILD_ROOT "/tests/binding_libs"
#endif
#include "sim/binding/tests/BindingTestSupport.cpp"
