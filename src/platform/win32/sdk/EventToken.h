// WebView2.h includes EventToken.h; mingw-w64 spells it eventtoken.h.
#include <eventtoken.h>
