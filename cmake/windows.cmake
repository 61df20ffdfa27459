# What the Windows build adds to the executables: the game as a GUI-subsystem
# program (no console window on a double-click; it attaches to the parent's
# console for --help, --version and errors).
set_target_properties(zirkovan PROPERTIES WIN32_EXECUTABLE ON)
