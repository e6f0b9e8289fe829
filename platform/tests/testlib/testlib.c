/* A library with routines of every kind that the listing must tell apart. */
#include <string.h>

int VxTestData = 42; /* data, not a routine */

static int Twice(int a) { return 2 * a; } /* local */

int VxTestAdd(int a, int b) { return a + b; }

/* Calls strlen, which stays an undefined symbol of this library. */
size_t VxTestLength(const char* s) { return strlen(s); }

__attribute__((weak)) int VxTestWeak(void) { return Twice(VxTestData); }

__attribute__((visibility("hidden"))) int VxTestHidden(void) { return 1; }

int VxTestUseHidden(void);
int VxTestUseHidden(void) { return VxTestHidden(); }
