// The numbers of the program's resources, shared by qorvane.rc and the code that
// loads them.
#pragma once

// The program's icon (all its sizes in one group); the first icon group, so it is
// also the one Explorer, the taskbar and the installer show for the file.
#define IDI_QORVANE 1
