// A program started with a file capability runs in secure-execution mode: the dynamic loader
// then ignores its user's library settings, but Qt and the libraries it loads still read
// theirs, and some of them name code to load.
#pragma once

// TRUE when the program was started with rights its user does not have.
bool RunsWithRaisedRights();

// Removes the environment variables through which Qt, or a library it loads, would load code
// from places the user chooses: plugin and import paths, platform, style, theme and input
// method plugins, and graphics driver and module paths. Scaling and the choice among the
// installed platform plugins stay. Call before Qt starts.
void ClearPluginEnvironment();
