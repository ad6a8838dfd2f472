export { StudyView } from './StudyView';
