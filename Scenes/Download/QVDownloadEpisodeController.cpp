#include "Scenes/Download/QVDownloadEpisodeController.h"

void QVDownloadEpisodeController::viewDidLoad() {
    setTitle(albumTitle);
}
