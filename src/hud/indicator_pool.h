#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/template.h"

namespace throng {

class Indicator;

// Pointers made in advance under the pool and handed out while inactive.
class IndicatorPool : public Component {
public:
    Template pooledObject; // the pointer template
    int pooledAmount = 5;  // made on the first frame
    bool willGrow = true;  // may make more when all are in use

    void start() override;
    // The first inactive pointer, a new one when all are in use and the pool may grow, or null.
    Indicator* GetPooledObject();
    std::size_t size() const { return pooledObjects_.size(); }

private:
    Indicator* make();
    std::vector<Ref<GameObject>> pooledObjects_;
};

class ArrowObjectPool : public IndicatorPool {
public:
    static inline Ref<ArrowObjectPool> current;
    void awake() override { current = this; }
};

class BoxObjectPool : public IndicatorPool {
public:
    static inline Ref<BoxObjectPool> current;
    void awake() override { current = this; }
};

} // namespace throng
