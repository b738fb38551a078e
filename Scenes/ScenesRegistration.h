#pragma once
// Hands the feature screens, the side menu, the downloads, the sharing SDKs and the upgrade check to the
// application shell. Called once by each executable and test fixture before launch.

void registerScenes();
