// Test plug-in without exports.
static int Hidden(int x) { return x + 1; }
int (*volatile KeepHidden)(int) = Hidden;
