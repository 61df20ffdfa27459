// Built instead of the window front end when SDL2 is not installed.
