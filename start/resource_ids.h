// Resource identifiers of the start library, shared by the code and velmora.rc.
#pragma once

#define IDD_FILE_SELECT_PANEL 4000
#define IDC_SELECT_FILE_BUTTON 4000
#define IDC_SLOT_LABEL 4001
