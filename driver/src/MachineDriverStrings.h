// The texts of the machine-driver installation (its messages and the
// machine-initialisation window) in the driver's string table, in English,
// French, German and Japanese.
#pragma once

// "Driver %s is already installed.\nDo you want to re-install it?"
constexpr unsigned IDS_DRIVER_ALREADY_INSTALLED = 723;
// "Driver directory not defined for machine %s"
constexpr unsigned IDS_DRIVER_FOLDER_UNDEFINED = 724;
// "Unable to find the driver in directory :\n%s\\%s\n"
constexpr unsigned IDS_DRIVER_NOT_FOUND = 725;
// "More than one driver found in directory :\n%s\\%s\n"
constexpr unsigned IDS_SEVERAL_DRIVERS = 726;
// "Unable to find the file parameters for the driver in directory :\n%s\\%s\n"
constexpr unsigned IDS_DRIVER_PARAMETERS_NOT_FOUND = 727;
// "Error during the installation procedure"
constexpr unsigned IDS_DRIVER_INSTALLATION_ERROR = 729;
// The machine-initialisation window (dialog 138): its title and its text.
constexpr unsigned IDS_INIT_MACHINE_TITLE = 1380;
constexpr unsigned IDS_INIT_MACHINE_TEXT = 1381;

// Registers the texts (once; later calls do nothing).
void RegisterMachineDriverStrings();
