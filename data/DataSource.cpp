/*
 * Keeps the registrations between links, sources and data sets in step in both directions: each
 * setter takes the object off its old owner's list before adding it to the new owner's list.
 * Destructors detach from both sides.
 */
#include "data/DataSource.h"

#include "data/DataSet.h"

namespace zarvik {

DataLink::~DataLink() {
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* source) {
    if (m_source == source)
        return;
    if (m_source)
        m_source->m_links.removeAll(this);
    m_source = source;
    if (m_source)
        m_source->m_links.append(this);
    activeChanged();
}

DataSet* DataLink::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

bool DataLink::active() const {
    DataSet* ds = dataSet();
    return ds && ds->active();
}

DataSource::DataSource(QObject* parent, DataSet* dataSet) : QObject(parent) {
    setDataSet(dataSet);
}

DataSource::~DataSource() {
    setDataSet(nullptr);
    // The list is copied because setDataSource removes each link from m_links during the loop.
    for (DataLink* link : QList<DataLink*>(m_links))
        link->setDataSource(nullptr);
}

void DataSource::setDataSet(DataSet* dataSet) {
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->m_sources.removeAll(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.append(this);
    // The links learn of the new data set through activeChanged.
    for (DataLink* link : QList<DataLink*>(m_links))
        link->activeChanged();
}

} // namespace zarvik
