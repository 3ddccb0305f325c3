import { useTranslation } from 'react-i18next';
import { Card } from '@/components/ui/card';
import { initials } from '@/lib/avatar';
import { dateFormatters } from '@/lib/format';
import { useLanguageTexts } from '@/components/ui/use-language-texts';
import { toLanguage } from '@/lib/i18n';
import { formatPhone, normalizePhone } from '@/lib/phone';

export type PreviewProfile = {
  name: string;
  address: string;
  whatsapp: string;
  locale: string;
  logoUrl: string | null | undefined;
};

/** The top of a customer receipt as the profile would print it, in the receipt's language. */
export function ReceiptPreview({
  profile,
  timezone,
  now = new Date(),
}: {
  profile: PreviewProfile;
  timezone: string | undefined;
  now?: Date;
}) {
  const { t } = useTranslation('settings');
  const language = toLanguage(profile.locale);
  const tr = useLanguageTexts(language, 'settings');
  const phone = normalizePhone(profile.whatsapp);
  return (
    <div className="flex flex-col gap-2">
      <h2 className="text-sm font-semibold text-slate-600 dark:text-slate-300">
        {t('business.preview')}
      </h2>
      <Card
        className="mx-auto w-full max-w-xs bg-white p-5 font-mono text-xs text-slate-800 dark:bg-white dark:text-slate-800"
        data-testid="receipt-preview"
        lang={language}
      >
        <div className="flex flex-col items-center gap-1.5 text-center">
          {profile.logoUrl ? (
            <img
              src={profile.logoUrl}
              alt=""
              className="size-16 rounded-lg object-contain"
              data-testid="preview-logo"
            />
          ) : (
            <span className="inline-flex size-14 items-center justify-center rounded-full bg-slate-900 text-lg font-bold text-white">
              {initials(profile.name)}
            </span>
          )}
          <p className="text-sm font-bold break-words">{profile.name.trim() || '—'}</p>
          {profile.address.trim() && (
            <p className="whitespace-pre-line break-words">{profile.address.trim()}</p>
          )}
          {phone && (
            <p>
              {tr('preview.whatsapp')} {formatPhone(phone)}
            </p>
          )}
        </div>
        <div className="my-3 border-t border-dashed border-slate-300 " />
        <div className="flex justify-between gap-2">
          <span className="font-bold">{tr('preview.order')}</span>
          <span>{dateFormatters(language, timezone).dateTime(now)}</span>
        </div>
        <p>
          {tr('common:orderType.dine_in')} · {tr('common:table', { table: 5 })}
        </p>
        <div className="my-3 border-t border-dashed border-slate-300 " />
        {[70, 55, 62].map((width) => (
          <div
            key={width}
            className="mb-2 flex items-center justify-between gap-4"
            aria-hidden="true"
          >
            <span className="h-2 rounded bg-slate-200 " style={{ width: `${width}%` }} />
            <span className="h-2 w-10 rounded bg-slate-200 " />
          </div>
        ))}
        <div className="mt-3 flex justify-between border-t border-dashed border-slate-300 pt-3 font-bold ">
          <span>{tr('preview.total')}</span>
          <span className="h-2.5 w-14 self-center rounded bg-slate-300 " aria-hidden="true" />
        </div>
      </Card>
    </div>
  );
}
