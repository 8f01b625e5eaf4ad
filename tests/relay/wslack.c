/* wslack.dll has no code of its own: its exports forward to the platform socket library. */
int wslack_placeholder;
