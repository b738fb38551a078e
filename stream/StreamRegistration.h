#pragma once
// Hands the page-extraction rule update to the application shell. Called once by each executable and test
// fixture before launch.

void registerStream();
