// The texts of the link in the driver's string table.
#pragma once

// Registers them once, in English, French, German and Japanese.
void RegisterEcuStrings();
