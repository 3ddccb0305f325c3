import { router, usePage } from '@inertiajs/react';
import { ImageUp, Trash2 } from 'lucide-react';
import { type ChangeEvent, type FormEvent, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { routeErrors } from '@/components/settings/form-errors';
import { prepareLogo } from '@/components/settings/logo';
import { ReceiptPreview } from '@/components/settings/receipt-preview';
import { SettingsFrame } from '@/components/settings/settings-frame';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { ConfirmDialog } from '@/components/ui/confirm-dialog';
import { LanguageRow, PhoneRow, TextRow } from '@/components/ui/form-row';
import { Field, TextArea } from '@/components/ui/inputs';
import { translateError } from '@/lib/i18n';
import { useSharedProps } from '@/lib/page-props';
import { formatPhone, normalizePhone } from '@/lib/phone';

type BusinessRecord = {
  name: string;
  address?: string | null;
  whatsapp?: string | null;
  locale?: string;
  logo_url?: string | null;
};

type Profile = { name: string; address: string; whatsapp: string; locale: 'id' | 'en' };

const FIELDS = ['name', 'address', 'whatsapp', 'locale'] as const;

function profileOf(business: BusinessRecord | undefined): Profile {
  return {
    name: business?.name ?? '',
    address: business?.address ?? '',
    // The stored digits read better as the receipt shows them; they normalise back the same.
    whatsapp: business?.whatsapp ? formatPhone(business.whatsapp) : '',
    locale: business?.locale === 'en' ? 'en' : 'id',
  };
}

const sameProfile = (a: Profile, b: Profile) =>
  a.name === b.name &&
  a.address === b.address &&
  a.whatsapp === b.whatsapp &&
  a.locale === b.locale;

export default function Business() {
  const { t } = useTranslation('settings');
  const { outlet } = useSharedProps();
  const business = usePage().props.business as BusinessRecord | undefined;
  const [baseline, setBaseline] = useState(() => profileOf(business));
  const [form, setForm] = useState(baseline);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [phoneLeft, setPhoneLeft] = useState(false);
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [logoError, setLogoError] = useState('');
  const [confirmRemove, setConfirmRemove] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const dirty = !sameProfile(form, baseline);

  const update = <K extends keyof Profile>(key: K, value: Profile[K]) => {
    setForm((current) => ({ ...current, [key]: value }));
    if (errors[key]) setErrors(({ [key]: _gone, ...rest }) => rest);
  };

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    if (!dirty || saving) return;
    const sent = { ...form };
    const whatsapp = sent.whatsapp.trim();
    router.put(
      '/settings/business',
      {
        name: sent.name,
        address: sent.address,
        whatsapp: whatsapp === '' ? null : whatsapp,
        locale: sent.locale,
      },
      {
        preserveScroll: true,
        onStart: () => setSaving(true),
        onFinish: () => setSaving(false),
        onSuccess: () => setBaseline(sent),
        onError: (server) => setErrors(routeErrors(server, FIELDS)),
      },
    );
  };

  const chooseLogo = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    setLogoError('');
    const prepared = await prepareLogo(file);
    if (!prepared) {
      setLogoError(translateError('INVALID_PHOTO'));
      return;
    }
    router.post(
      '/settings/business/logo',
      { logo: prepared },
      {
        forceFormData: true,
        preserveScroll: true,
        preserveState: true,
        onStart: () => setUploading(true),
        onFinish: () => setUploading(false),
        onError: (server) => {
          const own = routeErrors(server, ['logo']);
          if (own.logo) setLogoError(translateError(own.logo));
        },
      },
    );
  };

  const removeLogo = () =>
    router.delete('/settings/business/logo', {
      preserveScroll: true,
      preserveState: true,
      onStart: () => setUploading(true),
      onFinish: () => setUploading(false),
      onSuccess: () => setConfirmRemove(false),
      onError: (server) => {
        setConfirmRemove(false);
        routeErrors(server, []);
      },
    });

  const phone = form.whatsapp.trim();
  const phoneValid = phone !== '' && normalizePhone(phone) !== null;
  const phoneError =
    translateError(errors.whatsapp) ||
    (phoneLeft && phone !== '' && !phoneValid ? t('phoneInvalid') : '');

  return (
    <SettingsFrame title={t('sections.business.label')}>
      <div className="grid gap-6 xl:grid-cols-[minmax(0,1fr)_20rem]">
        <div className="flex flex-col gap-6">
          <Card className="p-5">
            <h2 className="mb-1 font-semibold">{t('business.logo')}</h2>
            <p className="mb-4 text-sm text-slate-600 dark:text-slate-400">
              {t('business.logoHint')}
            </p>
            <div className="flex flex-wrap items-center gap-4">
              {business?.logo_url ? (
                <img
                  src={business.logo_url}
                  alt=""
                  className="size-20 rounded-xl border border-slate-200 object-contain dark:border-slate-700"
                />
              ) : (
                <span className="flex size-20 items-center justify-center rounded-xl border border-dashed border-slate-300 text-slate-400 dark:border-slate-600">
                  <ImageUp className="size-7" />
                </span>
              )}
              <div className="flex flex-wrap gap-2">
                <Button
                  variant="outline"
                  loading={uploading}
                  onClick={() => fileInput.current?.click()}
                  data-testid="logo-upload"
                >
                  {business?.logo_url ? t('business.changeLogo') : t('business.uploadLogo')}
                </Button>
                {business?.logo_url && (
                  <Button
                    variant="ghost"
                    className="text-red-600! dark:text-red-400!"
                    onClick={() => setConfirmRemove(true)}
                    disabled={uploading}
                  >
                    <Trash2 className="size-4" />
                    {t('business.removeLogo')}
                  </Button>
                )}
              </div>
              <input
                ref={fileInput}
                type="file"
                accept="image/*"
                className="hidden"
                data-testid="logo-file"
                onChange={(event) => void chooseLogo(event)}
              />
            </div>
            {logoError && (
              <p role="alert" className="mt-3 text-sm text-red-600 dark:text-red-400">
                {logoError}
              </p>
            )}
          </Card>

          <Card className="p-5">
            <form
              onSubmit={save}
              noValidate
              className="flex flex-col gap-5"
              data-testid="business-form"
            >
              <TextRow
                label={t('business.name')}
                error={translateError(errors.name)}
                maxLength={80}
                value={form.name}
                onChange={(event) => update('name', event.target.value)}
              />
              <Field label={t('business.address')} error={translateError(errors.address)}>
                {({ id, invalid, describedBy }) => (
                  <TextArea
                    id={id}
                    maxLength={200}
                    rows={2}
                    className="min-h-20"
                    value={form.address}
                    onChange={(event) => update('address', event.target.value)}
                    invalid={invalid}
                    aria-describedby={describedBy}
                  />
                )}
              </Field>
              <PhoneRow
                label={t('business.whatsapp')}
                error={phoneError}
                hint={
                  phoneValid
                    ? t('business.shownAs', { phone: formatPhone(phone) })
                    : t('business.whatsappHint')
                }
                value={form.whatsapp}
                onChange={(event) => update('whatsapp', event.target.value)}
                onBlur={() => setPhoneLeft(true)}
              />
              <LanguageRow
                label={t('business.locale')}
                hint={t('business.localeHint')}
                error={translateError(errors.locale)}
                value={form.locale}
                onChange={(value) => update('locale', value)}
              />
              <div className="flex flex-wrap justify-end gap-2 border-t border-slate-100 pt-4 dark:border-slate-800">
                <Button
                  variant="outline"
                  disabled={!dirty || saving}
                  onClick={() => {
                    setForm(baseline);
                    setErrors({});
                    setPhoneLeft(false);
                  }}
                >
                  {t('business.discard')}
                </Button>
                <Button
                  type="submit"
                  disabled={!dirty}
                  loading={saving}
                  data-testid="business-save"
                >
                  {t('common:actions.saveChanges')}
                </Button>
              </div>
            </form>
          </Card>
        </div>
        <ReceiptPreview
          timezone={outlet?.timezone}
          profile={{ ...form, logoUrl: business?.logo_url }}
        />
      </div>
      <ConfirmDialog
        open={confirmRemove}
        onClose={() => setConfirmRemove(false)}
        loading={uploading}
        tone="danger"
        title={t('business.removeTitle')}
        description={t('business.removeText')}
        confirmLabel={t('business.removeLogo')}
        onConfirm={removeLogo}
      />
    </SettingsFrame>
  );
}
