// The WebView2 SDK header includes "EventToken.h"; mingw-w64 ships the same
// header as eventtoken.h, and file names are case-sensitive on this build
// machine.
#pragma once
#include <eventtoken.h>
