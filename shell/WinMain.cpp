// WinMain.cpp — the program entry of pxvorlan.exe. The life cycle itself is App_Main's.
#include <windows.h>

#include "App.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR args, int show) {
    return App_Main(instance, previous, args, show);
}
