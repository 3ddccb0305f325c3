import { Head, Link, router, usePage } from '@inertiajs/react';
import { ClipboardList, SearchX, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FilterChips, OrderSearch } from '@/components/orders/order-filters';
import { OrderTitle } from '@/components/orders/order-details';
import { OrderPanel } from '@/components/orders/order-panel';
import { OrderRow } from '@/components/orders/order-row';
import {
  filterCounts,
  matchesFilter,
  matchesSearch,
  type OrderFilter,
  parseFilter,
} from '@/components/orders/order-rules';
import type { Order, OrderWithDetails } from '@/components/orders/order-types';
import { useOrderRequest } from '@/components/orders/use-order-request';
import { EmptyState, PageHeader } from '@/components/ui/card';
import { DayNavigator } from '@/components/ui/day-navigator';
import { Dialog } from '@/components/ui/dialog';
import { Spinner } from '@/components/ui/spinner';
import { dateFormatters } from '@/lib/format';
import { useMediaQuery } from '@/lib/media';
import { useSharedProps } from '@/lib/page-props';

type Props = {
  orders: Order[];
  selected: OrderWithDetails | null;
  date: string;
  today: string;
};

function filterOfUrl(url: string): OrderFilter {
  return parseFilter(new URL(url, 'http://localhost').searchParams.get('filter'));
}

/** The address with `filter` set, or removed for "all"; everything else stays as it is. */
function withFilter(url: string, filter: OrderFilter): string {
  const address = new URL(url, 'http://localhost');
  if (filter === 'all') address.searchParams.delete('filter');
  else address.searchParams.set('filter', filter);
  return `${address.pathname}${address.search}${address.hash}`;
}

export default function OrdersIndex({ orders, selected, date, today }: Props) {
  const { t, i18n } = useTranslation('orders');
  const page = usePage();
  const { auth, outlet } = useSharedProps();
  const permissions = auth?.permissions ?? [];
  const can = (permission: string) => permissions.includes(permission);
  const dates = useMemo(
    () => dateFormatters(i18n.language, outlet?.timezone),
    [i18n.language, outlet?.timezone],
  );
  const wide = useMediaQuery('(min-width: 1024px)');
  const request = useOrderRequest();

  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<OrderFilter>(() => filterOfUrl(page.url));
  const [pending, setPending] = useState<number | null>(null);

  const searched = useMemo(
    () => orders.filter((order) => matchesSearch(order, search)),
    [orders, search],
  );
  const counts = useMemo(() => filterCounts(searched), [searched]);
  const visible = useMemo(
    () => searched.filter((order) => matchesFilter(order, filter)),
    [searched, filter],
  );

  const query = (day: string) => ({ date: day, ...(filter === 'all' ? {} : { filter }) });

  const changeFilter = (next: OrderFilter) => {
    setFilter(next);
    // Only the address changes: the list is filtered here, so no request is needed.
    router.replace({ url: withFilter(page.url, next), preserveState: true, preserveScroll: true });
  };

  const clearFilters = () => {
    setSearch('');
    changeFilter('all');
  };

  const showDay = (day: string) => {
    setPending(null);
    router.get('/orders', query(day), { preserveState: true });
  };

  const select = (order: Order) => {
    setPending(order.id);
    router.get(`/orders/${order.id}`, query(date), {
      preserveState: true,
      preserveScroll: true,
      // A later choice cancels this visit; only the latest one clears the spinner.
      onFinish: () => setPending((current) => (current === order.id ? null : current)),
    });
  };

  const closeDetails = () => {
    setPending(null);
    router.get('/orders', query(date), { preserveState: true, preserveScroll: true });
  };

  const markDone = (order: Order) =>
    request.send(`done-${order.id}`, 'put', `/orders/${order.id}/status`, {
      to: 'completed',
      expected_status: 'ready',
      round: null,
    });

  const loading = pending !== null && selected?.id !== pending;
  const shownId = loading ? pending : (selected?.id ?? null);

  const list =
    orders.length === 0 ? (
      <EmptyState
        icon={<ClipboardList className="size-10" />}
        title={t('empty.noOrders')}
        text={date === today ? t('empty.noOrdersToday') : t('empty.noOrdersOnDate')}
        action={
          date === today && can('pos.use') ? (
            <Link
              href="/pos"
              className="inline-flex h-10 items-center rounded-xl bg-brand-600 px-4 text-sm font-semibold text-white hover:bg-brand-700"
            >
              {t('empty.openRegister')}
            </Link>
          ) : undefined
        }
      />
    ) : visible.length === 0 ? (
      <EmptyState
        icon={<SearchX className="size-10" />}
        title={t('empty.noMatch')}
        text={t('empty.noMatchText')}
        action={
          <button
            type="button"
            onClick={clearFilters}
            className="inline-flex h-10 items-center rounded-xl border border-slate-300 px-4 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800"
          >
            {t('empty.clearFilters')}
          </button>
        }
      />
    ) : (
      <ul className="flex flex-col gap-2" aria-label={t('list.label')} data-testid="order-list">
        {visible.map((order) => (
          <OrderRow
            key={order.id}
            order={order}
            selected={order.id === shownId}
            dates={dates}
            canMarkDone={can('orders.updateStatus')}
            marking={request.busy === `done-${order.id}`}
            disabled={request.busy !== null}
            onSelect={() => select(order)}
            onMarkDone={() => markDone(order)}
          />
        ))}
      </ul>
    );

  const details = loading ? (
    <div className="flex justify-center py-16" data-testid="details-loading">
      <Spinner className="size-6" />
    </div>
  ) : selected ? (
    <OrderPanel
      key={selected.id}
      order={selected}
      outlet={outlet}
      permissions={permissions}
      dates={dates}
      request={request}
    />
  ) : null;

  return (
    <div className="lg:grid lg:h-dvh lg:grid-cols-[minmax(0,1fr)_minmax(380px,440px)]">
      <Head title={t('title')} />
      <div className="min-w-0 px-4 pt-5 pb-6 sm:px-6 lg:overflow-y-auto">
        <PageHeader
          title={t('title')}
          actions={<DayNavigator date={date} today={today} onChange={showDay} />}
        />
        <div className="flex flex-col gap-3 pb-4">
          <OrderSearch value={search} onChange={setSearch} />
          <FilterChips value={filter} counts={counts} onChange={changeFilter} />
        </div>
        {list}
      </div>

      {wide ? (
        <aside
          data-testid="details-panel"
          className="hidden min-w-0 border-l border-slate-200 bg-white lg:block lg:overflow-y-auto dark:border-slate-800 dark:bg-slate-900"
        >
          {details ? (
            <div className="flex flex-col gap-4 px-5 py-5">
              <div className="flex items-start justify-between gap-3">
                <h2 className="text-lg font-bold">
                  {selected && !loading && <OrderTitle order={selected} />}
                </h2>
                <button
                  type="button"
                  onClick={closeDetails}
                  aria-label={t('common:actions.close')}
                  className="-m-1 rounded-lg p-1.5 text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800"
                >
                  <X className="size-5" />
                </button>
              </div>
              {details}
            </div>
          ) : (
            <EmptyState
              icon={<ClipboardList className="size-10" />}
              title={t('select.title')}
              text={t('select.text')}
              className="h-full"
            />
          )}
        </aside>
      ) : (
        <Dialog
          open={details !== null}
          onClose={closeDetails}
          dismissible={request.busy === null}
          size="2xl"
          title={
            selected && !loading ? <OrderTitle order={selected} /> : t('common:states.loading')
          }
        >
          {details}
        </Dialog>
      )}
    </div>
  );
}
