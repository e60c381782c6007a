// While the preview is mounted and the program goes to the background: a
// small window that invites the user back, until the program is in front
// again (its button or any activation).
#pragma once

void ShowPreviewReturnWindow();
