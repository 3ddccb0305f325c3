type Props = {
  error: { status: number; message: string };
};

export default function ErrorPage({ error }: Props) {
  return (
    <main className="flex min-h-dvh flex-col items-center justify-center gap-3 p-6 text-center">
      <p className="text-6xl font-bold text-brand-600">{error.status}</p>
      <p className="text-slate-600 dark:text-slate-300">{error.message}</p>
    </main>
  );
}
