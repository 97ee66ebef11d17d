// The shell manager serves shell-browsing controls. No dialog here has one, so it holds
// nothing; the application keeps one for as long as its dialog runs.
#pragma once

class CShellManager {};
