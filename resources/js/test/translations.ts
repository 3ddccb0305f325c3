// Tests render with both languages at hand, as a page does once it has fetched its language.
import { addLanguage } from '@/lib/i18n';
import { loadResources } from '@/lib/translations/all';

const resources = loadResources();
addLanguage('id', resources.id);
addLanguage('en', resources.en);
