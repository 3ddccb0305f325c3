import {
  DndContext,
  type DragEndEvent,
  DragOverlay,
  type DragStartEvent,
  MouseSensor,
  pointerWithin,
  rectIntersection,
  type CollisionDetection,
  TouchSensor,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
} from '@dnd-kit/core';
import { ChefHat } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { EmptyState } from '@/components/ui/card';
import { TicketCard } from '@/components/kitchen/ticket-card';
import {
  canMove,
  filterTickets,
  groupTickets,
  KITCHEN_STATUSES,
  type KitchenStatus,
  type RoundStatus,
  type StatusFilter,
  type Ticket,
} from '@/components/kitchen/tickets';
import { cn } from '@/lib/cn';

const dots: Record<KitchenStatus, string> = {
  new: 'bg-blue-500',
  preparing: 'bg-amber-500',
  ready: 'bg-emerald-500',
};

const emptyKeys: Record<KitchenStatus, string> = {
  new: 'empty.new',
  preparing: 'empty.preparing',
  ready: 'empty.ready',
};

export type BoardProps = {
  tickets: Ticket[];
  filter: StatusFilter;
  lanes: boolean;
  now: number;
  fresh: ReadonlySet<string>;
  pending: ReadonlySet<string>;
  onMove: (ticket: Ticket, to: RoundStatus) => void;
};

type CardState = Pick<BoardProps, 'now' | 'fresh' | 'pending' | 'onMove'>;

// The pointer decides the lane; a card wider than the gap would otherwise touch two lanes.
const collision: CollisionDetection = (args) => {
  const hits = pointerWithin(args);
  return hits.length > 0 ? hits : rectIntersection(args);
};

export function Board(props: BoardProps) {
  const { t } = useTranslation('kitchen');
  const { tickets, filter, lanes } = props;

  if (tickets.length === 0 && filter === 'all') {
    return (
      <EmptyState
        className="py-24"
        icon={<ChefHat className="size-12" />}
        title={<span data-testid="kitchen-empty">{t('empty.allTitle')}</span>}
        text={t('empty.allText')}
      />
    );
  }
  if (lanes && filter === 'all') return <Lanes {...props} />;

  const shown = filterTickets(tickets, filter);
  if (shown.length === 0) {
    return (
      <p className="py-24 text-center text-slate-500 dark:text-slate-400" data-testid="lane-empty">
        {t(emptyKeys[filter as KitchenStatus])}
      </p>
    );
  }
  return (
    <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-3 2xl:grid-cols-4">
      {shown.map((ticket) => (
        <TicketCard
          key={ticket.key}
          ticket={ticket}
          now={props.now}
          fresh={props.fresh.has(ticket.key)}
          pending={props.pending.has(ticket.key)}
          showStatus={filter === 'all'}
          onMove={props.onMove}
        />
      ))}
    </div>
  );
}

function Lanes({ tickets, ...cards }: BoardProps) {
  const [active, setActive] = useState<Ticket | null>(null);
  const sensors = useSensors(
    useSensor(MouseSensor, { activationConstraint: { distance: 6 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 220, tolerance: 8 } }),
  );
  const grouped = groupTickets(tickets);

  const onDragStart = (event: DragStartEvent) => {
    setActive(tickets.find((ticket) => ticket.key === event.active.id) ?? null);
    try {
      navigator.vibrate?.(12);
    } catch {
      // Not offered on this device.
    }
  };
  const onDragEnd = (event: DragEndEvent) => {
    const ticket = tickets.find((candidate) => candidate.key === event.active.id);
    setActive(null);
    const lane = event.over?.id;
    if (!ticket || typeof lane !== 'string') return;
    if (canMove(ticket.status, lane as RoundStatus)) cards.onMove(ticket, lane as RoundStatus);
  };

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={collision}
      onDragStart={onDragStart}
      onDragEnd={onDragEnd}
      onDragCancel={() => setActive(null)}
    >
      <div className="grid min-h-[calc(100dvh-9rem)] grid-cols-3 gap-4">
        {KITCHEN_STATUSES.map((status) => (
          <Lane
            key={status}
            status={status}
            tickets={grouped[status]}
            dragging={active}
            cards={cards}
          />
        ))}
      </div>
      <DragOverlay dropAnimation={null}>
        {active && (
          <TicketCard
            ticket={active}
            now={cards.now}
            fresh={false}
            pending={false}
            showStatus={false}
            onMove={() => {}}
            overlay
          />
        )}
      </DragOverlay>
    </DndContext>
  );
}

function Lane({
  status,
  tickets,
  dragging,
  cards,
}: {
  status: KitchenStatus;
  tickets: Ticket[];
  dragging: Ticket | null;
  cards: CardState;
}) {
  const { t } = useTranslation('kitchen');
  const target = dragging !== null && canMove(dragging.status, status);
  const blocked = dragging !== null && !target && dragging.status !== status;
  const { setNodeRef, isOver } = useDroppable({ id: status, disabled: !target });
  const drop = target ? 'target' : blocked ? 'blocked' : undefined;

  return (
    <section
      ref={setNodeRef}
      data-testid={`lane-${status}`}
      data-drop={drop}
      aria-label={t(`common:orderStatus.${status}`)}
      className={cn(
        'flex min-w-0 flex-col gap-3 rounded-3xl bg-slate-100 p-3 transition-colors dark:bg-slate-900/60',
        target && 'bg-brand-50 outline-2 outline-brand-400 outline-dashed dark:bg-brand-500/10',
        target && isOver && 'bg-brand-100 outline-solid dark:bg-brand-500/20',
        blocked && 'opacity-50',
      )}
    >
      <h2 className="flex items-center gap-2 px-1 text-sm font-bold tracking-wide uppercase">
        <span className={cn('size-2.5 rounded-full', dots[status])} aria-hidden="true" />
        <span>{t(`common:orderStatus.${status}`)}</span>
        <span
          data-testid="lane-count"
          className="ml-auto rounded-full bg-white px-2 py-0.5 text-xs tabular-nums dark:bg-slate-800"
        >
          {tickets.length}
        </span>
      </h2>
      {tickets.length === 0 ? (
        <p
          className={cn(
            'flex flex-1 items-center justify-center rounded-2xl border-2 border-dashed border-slate-200 p-6 text-center text-sm text-slate-500 dark:border-slate-800 dark:text-slate-400',
            target && 'border-brand-300 font-semibold text-brand-700 dark:text-brand-100',
          )}
        >
          {target ? t('dropHere') : t(emptyKeys[status])}
        </p>
      ) : (
        <div className="flex flex-col gap-3">
          {tickets.map((ticket) => (
            <DraggableTicket key={ticket.key} ticket={ticket} cards={cards} />
          ))}
        </div>
      )}
    </section>
  );
}

function DraggableTicket({ ticket, cards }: { ticket: Ticket; cards: CardState }) {
  const pending = cards.pending.has(ticket.key);
  const { setNodeRef, listeners, attributes, isDragging } = useDraggable({
    id: ticket.key,
    disabled: pending,
  });
  // dnd-kit's button role would hide the ticket's own buttons from assistive technology.
  const { role: _role, ...dragAttributes } = attributes;
  void _role;
  return (
    <TicketCard
      ticket={ticket}
      now={cards.now}
      fresh={cards.fresh.has(ticket.key)}
      pending={pending}
      showStatus={false}
      onMove={cards.onMove}
      dragRef={setNodeRef}
      dragProps={{ ...listeners, ...dragAttributes }}
      dragging={isDragging}
    />
  );
}
