// Where the Windows tests run under Wine, which differs from Windows in a few measured ways
// (privileges, some error numbers): a test that meets one asserts what Windows does and skips
// under Wine, naming the difference.
#pragma once

bool RunningUnderWine();
