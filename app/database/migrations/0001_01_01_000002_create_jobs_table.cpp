/*
 * Defines the job queue, the record of failed jobs and the two batch tables, and joins their SQL
 * into one migration. The tables refer to each other by plain id columns without foreign keys, so
 * code that deletes rows must keep them consistent itself.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// Queue tables: unused while the queue runs synchronously, but part of the schema.
Migration create_jobs_table() {
    // The index on queue and id lets one queue's jobs be read in insertion order without a sort.
    s::Table jobs("jobs");
    jobs.add(s::id())
        .add(s::string("queue"))
        .add(s::string("payload"))
        .add(s::integer("attempts").default_integer(0))
        .add(s::timestamp("reserved_at").nullable())
        .add(s::timestamp("available_at"))
        .add(s::timestamp("created_at"))
        .index({"queue", "id"});

    // A job id can appear here once; recording it a second time breaks the unique constraint.
    s::Table failed_jobs("failed_jobs");
    failed_jobs.add(s::id())
        .add(s::string("job_id"))
        .add(s::string("connection"))
        .add(s::string("queue"))
        .add(s::string("payload"))
        .add(s::string("error"))
        .add(s::timestamp("failed_at"))
        .unique({"job_id"})
        .index({"connection", "queue", "failed_at"});

    // The `failed_jobs` column is a count, not a link to the table of that name. The counters have
    // no default, so an insert must supply them.
    s::Table job_batches("job_batches");
    job_batches.add(s::string("id"))
        .add(s::string("name").nullable())
        .add(s::integer("total_jobs"))
        .add(s::integer("pending_jobs"))
        .add(s::integer("failed_jobs"))
        .add(s::string("options"))
        .add(s::timestamp("created_at"))
        .add(s::timestamp("cancelled_at").nullable())
        .add(s::timestamp("finished_at").nullable())
        .primary_key({"id"});

    // The composite key allows a job once per batch.
    s::Table job_batch_jobs("job_batch_jobs");
    job_batch_jobs.add(s::string("batch_id"))
        .add(s::string("job_id"))
        .add(s::string("status"))
        .primary_key({"batch_id", "job_id"});

    return bilumo::framework::database::sql_migration("0001_01_01_000002_create_jobs_table",
                                                      jobs.create_sql() + failed_jobs.create_sql() +
                                                          job_batches.create_sql() +
                                                          job_batch_jobs.create_sql());
}

} // namespace bilumo::app::database::migrations
