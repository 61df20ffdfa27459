// Screens in a known state, drawn the same way by the front-end probe in a
// real window and by the tests on the headless machine, so the two pictures
// can be compared.
#pragma once

namespace e2e {

// 640 x 480: a frame in colour 15, broad bands of every colour number and a
// fine diagonal pattern in which neighbouring pixels always differ, with the
// DAC registers of the 16 colours loaded with 16 distinct, unusual colours.
void DrawGraphicsTestScreen();

// Step 1, 2, ... of a series of small changes to the graphics test screen,
// as a game step makes them: a few boxes and single pixels (the screen's
// corners among them) in a new colour; every third step also reloads one
// DAC register, which changes the colour of a good part of the screen.
void ChangeGraphicsTestScreen(int step);

// 80 x 25 text: every printable character in every foreground colour on
// changing backgrounds, the cursor hidden.
void DrawTextTestScreen();

// Reports "ready" on the console, which on the text screen is also echoed at
// the cursor (the top left corner here), as DOS did.
void AnnounceReady();

}  // namespace e2e
