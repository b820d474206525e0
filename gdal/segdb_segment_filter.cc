/*
 * Looks only at the root of the expression tree GDAL compiled and at its two operands, so an
 * equality nested inside a larger condition does not count, and the filter must then be evaluated
 * in full.
 */
#include "gdal/segdb_segment_filter.h"

#include <ogr_p.h>
#include <ogr_swq.h>

#include <utility>

namespace talvik {

std::optional<GIntBig> segmentNamedBy(OGRFeatureQuery& query, const OGRFeatureDefn& definition,
                                      int segmentField) {
  const auto* node = static_cast<const swq_expr_node*>(query.GetSWQExpr());
  if (node == nullptr || node->eNodeType != SNT_OPERATION || node->nOperation != SWQ_EQ ||
      node->nSubExprCount != 2) {
    return std::nullopt;
  }
  const swq_expr_node* column = node->papoSubExpr[0];
  const swq_expr_node* constant = node->papoSubExpr[1];
  // After the swap "12 = segment" has the shape of "segment = 12"; two constants swap as well and
  // then fail the column test below.
  if (column->eNodeType == SNT_CONSTANT) std::swap(column, constant);
  // The FID's place among the fields of a compiled filter: right after the
  // layer's own fields.
  const int fidField = definition.GetFieldCount() + SPF_FID;
  if (column->eNodeType != SNT_COLUMN || column->table_index != 0 ||
      (column->field_index != segmentField && column->field_index != fidField) ||
      constant->eNodeType != SNT_CONSTANT || !SWQ_IS_INTEGER(constant->field_type) ||
      constant->is_null) {
    return std::nullopt;
  }
  return constant->int_value;
}

}  // namespace talvik
