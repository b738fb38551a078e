#pragma once
// Device facts the app adds to the platform's device object.

// True only when the shared audio session's record permission is granted; it never asks the user.
bool isMicrophoneGranted();
