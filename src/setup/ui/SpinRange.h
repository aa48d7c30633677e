// A stored value shown in a set-up's spin: the spin's range is widened to hold it, so that OK
// without edits stores the value that was loaded.
#pragma once

class CFloatSpin;

// Gives `spin` the range low..high widened to hold `value` (when finite) and shows `value`; a
// value that is no finite number leaves the field empty and reads back unchanged until edited.
void ShowWidenedRange(CFloatSpin& spin, double low, double high, double value);
// The same, and the step `step` first (when it is finite and above 0).
void ShowWidenedRange(CFloatSpin& spin, double low, double high, double step, double value);
