#pragma once

class QApplication;

namespace zarvik {

// Applies the visual style "Iceberg Classico" (carried in the program's resources) to the
// whole application; when it cannot be applied the error box says so and the default look stays.
bool applyVisualStyle(QApplication& app,
                      const char* resource = ":/zarvik/style/IcebergClassico.qss");

} // namespace zarvik
