// The class IDs of the dialog box and its pages: 'Zdlg', 'DlPg', 'DPgA'.
#pragma once

void RegisterDialogClasses();
