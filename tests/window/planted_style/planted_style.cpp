// A style plugin that a user could plant: it leaves a file behind the moment its library is
// loaded, which is all a test needs to know whether a program could be made to load it.
#include <QStyleFactory>
#include <QStylePlugin>
#include <cstdio>
#include <cstdlib>

namespace {

struct LoadMarker {
    LoadMarker() {
        if (const char* path = std::getenv("CHRONEX_PLANTED_MARKER"); path != nullptr) {
            if (std::FILE* file = std::fopen(path, "w"); file != nullptr)
                std::fclose(file);
        }
    }
} marker;

} // namespace

class PlantedStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "planted_style.json")

public:
    QStyle* create(const QString&) override { return QStyleFactory::create("Fusion"); }
};

#include "planted_style.moc"
